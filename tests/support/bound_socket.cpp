/*
 * Creates a Unix stream socket and binds it, so that a socket file appears at the path; nothing
 * here listens or connects.
 */
#include "support/bound_socket.h"

#include <QFile>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

BoundSocket::BoundSocket(const QString &path) : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0))
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies one byte less than the array holds, so the zeroed address keeps its terminator.
    std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path - 1);
    m_bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
}

BoundSocket::~BoundSocket()
{
    // Closing the descriptor leaves the socket file on disk.
    if (m_fd >= 0)
        ::close(m_fd);
}
