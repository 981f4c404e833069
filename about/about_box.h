#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <utility>

class QScreen;

// The About box Aboutfrm: the tool's name, version and description, and a
// link to Quorvane's web page. Made anew at each opening and destroyed when
// it closes; it keeps nothing between openings. Below its own elements it
// can list the main window's keys.
class AboutBox : public QDialog {
    Q_OBJECT

public:
    // (keys, what they do), one line each.
    using KeyLines = QList<std::pair<QString, QString>>;

    // The inner area without the key list, logical pixels.
    static constexpr QSize Size{400, 261};

    // keys: listed below the box's own elements, in two columns, scrolled
    // where the screen is too short for all of them; none, or a screen too
    // short for a few, lists nothing and leaves the box at Size.
    explicit AboutBox(QWidget *owner = nullptr, const KeyLines &keys = {});

    // Shows a new box modally over owner and returns once it has closed.
    static void showModal(QWidget *owner, const KeyLines &keys = {});

    // "V" major "." minor "." revision, plain decimal numbers.
    static QString versionText(int major, int minor, int revision);
    // Three paragraphs joined by CR LF, each indented by two ideographic spaces.
    static QString description();

private:
    void addLabels();
    void addSeparator(int y, const char *greyName, const char *whiteName);
    void addLink();
    void addCloseButton();
    // What the list adds to the box's height, logical pixels.
    int addKeyList(const KeyLines &keys, const QScreen &screen);
};
