/*
 * Points the standard error descriptor itself at /dev/null, keeping a duplicate from which the
 * destructor restores it.
 */
#include "cli/quiet_standard_error.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

QuietStandardError::QuietStandardError() : m_saved(-1)
{
    // Text buffered earlier still goes to the real standard error.
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        return;  // then the warnings show: nothing worse
    m_saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (m_saved >= 0)
        ::dup2(null, STDERR_FILENO);
    ::close(null);
}

QuietStandardError::~QuietStandardError()
{
    if (m_saved < 0)
        return;
    // Warnings still buffered must drain into /dev/null before the descriptor is restored.
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
}
