#pragma once

#include <QByteArray>

// The names of a save's temporary files beside its target,
// ".<target>.tessaly-<pid>-<random>.tmp": they say which target and which
// process they were for, so that what a killed save left behind can be told
// from everything else in the folder. The target's part is cut to keep the
// name within the file system's 255 bytes.
class TemporaryName {
public:
    explicit TemporaryName(const QByteArray &target);

    // A new name for this process; random, so try again on EEXIST.
    QByteArray make() const;
    // Removes, from the folder open at folder (O_PATH), this target's
    // temporary files that the caller owns and whose process has ended; a
    // running process's, this one's included, may be a save under way.
    void removeStale(int folder) const;

private:
    bool isStale(const QByteArray &name) const;

    QByteArray m_prefix;
};
