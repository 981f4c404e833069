#pragma once

#include "app/user_dialogs.h"

#include <QString>
#include <QWidget>
#include <deque>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

// UserDialogs with answers given in advance. Every question is recorded in
// the order asked, so tests can check what was shown and when.
class ScriptedDialogs : public UserDialogs {
public:
    struct Call {
        enum class Kind { File, Notice };
        Kind kind;
        QWidget *owner;
        FileDialogRequest request;  // File
        QString title;  // Notice
        QString text;  // Notice
        QImage picture;  // Notice: null for the information icon
        bool failure = false;  // Notice: a failure's, with the warning icon
    };

    // The next file dialog returns this path, typed as given; cancel() makes
    // it return nothing.
    ScriptedDialogs &choose(const QString &path)
    {
        answers.push_back({false, path});
        return *this;
    }
    ScriptedDialogs &cancel()
    {
        answers.push_back({true, {}});
        return *this;
    }

    std::optional<QString> chooseFile(QWidget *owner, const FileDialogRequest &request) override
    {
        calls.push_back({Call::Kind::File, owner, request, {}, {}, {}});
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected file dialog: " << request.title.toStdString();
            return std::nullopt;
        }
        const Answer answer = answers.front();
        answers.pop_front();
        if (answer.cancelled)
            return std::nullopt;
        return request.withSuffix(answer.path);  // as the dialog completes a typed name
    }

    void notice(QWidget *owner, const QString &title, const QString &text) override
    {
        calls.push_back({Call::Kind::Notice, owner, {}, title, text, {}});
    }

    void failureNotice(QWidget *owner, const QString &title, const QString &text) override
    {
        calls.push_back({Call::Kind::Notice, owner, {}, title, text, {}, true});
    }

    void pictureNotice(QWidget *owner, const QString &title, const QString &text, const QImage &picture) override
    {
        calls.push_back({Call::Kind::Notice, owner, {}, title, text, picture});
    }

    // The calls of one kind, in order.
    std::vector<Call> files() const { return only(Call::Kind::File); }
    std::vector<Call> notices() const { return only(Call::Kind::Notice); }

    struct Answer {
        bool cancelled;
        QString path;
    };
    std::deque<Answer> answers;
    std::vector<Call> calls;

private:
    std::vector<Call> only(Call::Kind kind) const
    {
        std::vector<Call> picked;
        for (const Call &call : calls)
            if (call.kind == kind)
                picked.push_back(call);
        return picked;
    }
};
