#pragma once

#include <QString>

// What a save came to. A failure carries a text for the user that names the
// file and the reason.
struct GifResult {
    enum class Outcome { Written, Busy, Failed };

    Outcome outcome = Outcome::Written;
    QString error;

    static GifResult written() { return {}; }
    static GifResult busy() { return {Outcome::Busy, {}}; }
    static GifResult failed(QString error) { return {Outcome::Failed, std::move(error)}; }
    bool isWritten() const { return outcome == Outcome::Written; }
};
