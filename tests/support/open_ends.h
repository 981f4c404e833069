#pragma once

#include <QSignalSpy>

// Runs action and waits for the end of the open it starts (a picture is
// read on a thread of its own): whether the picture was shown. False too
// when no open ended. source: the window or its commands.
template <class Source, class Action>
bool openEnds(Source &source, Action action)
{
    QSignalSpy finished(&source, &Source::openFinished);
    action();
    if (finished.isEmpty() && !finished.wait(30000))
        return false;
    return finished.first().first().toBool();
}
