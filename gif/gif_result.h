#pragma once

#include <QString>

// What a save came to. A failure carries texts for the user: `error` names
// the file and the reason in one line; `reason` is the reason alone, for a
// caller that names the file itself.
struct GifResult {
    enum class Outcome { Written, Busy, Failed };

    Outcome outcome = Outcome::Written;
    QString error;
    QString reason;

    static GifResult written() { return {}; }
    static GifResult busy() { return {Outcome::Busy, {}, {}}; }
    static GifResult failed(QString error, QString reason)
    {
        return {Outcome::Failed, std::move(error), std::move(reason)};
    }
    bool isWritten() const { return outcome == Outcome::Written; }
};
