#pragma once

#include "base/failure.h"

// What a save came to; a failure says why and names the file.
struct GifResult {
    enum class Outcome { Written, Busy, Failed };

    Outcome outcome = Outcome::Written;
    Failure failure;

    static GifResult written() { return {}; }
    static GifResult busy() { return {Outcome::Busy, {}}; }
    static GifResult failed(Failure failure) { return {Outcome::Failed, std::move(failure)}; }
    bool isWritten() const { return outcome == Outcome::Written; }
};
