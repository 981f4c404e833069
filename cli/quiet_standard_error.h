#pragma once

// Sends the process's standard error to /dev/null for as long as the object
// lives, then restores it. Qt's picture readers and the libraries under them
// (libpng, libtiff, the HEVC decoder) write their own warnings straight to
// standard error; tessaly-export speaks to its user with one line of its own.
class QuietStandardError {
public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError &) = delete;
    QuietStandardError &operator=(const QuietStandardError &) = delete;

private:
    int m_saved;  // the descriptor standard error was, or -1
};
