#pragma once

#include <QString>

// A Unix socket bound at a path, for as long as the object lives: a file
// that is neither regular nor a folder, as a file manager may show one.
class BoundSocket {
public:
    explicit BoundSocket(const QString &path);
    ~BoundSocket();
    BoundSocket(const BoundSocket &) = delete;
    BoundSocket &operator=(const BoundSocket &) = delete;

    bool bound() const { return m_bound; }

private:
    int m_fd;
    bool m_bound = false;
};
