#pragma once

#include <QDialog>
#include <QString>

// The About box Aboutfrm: the tool's name, version and description, and a
// link to Quorvane's web page. Made anew at each opening and destroyed when
// it closes; it keeps nothing between openings.
class AboutBox : public QDialog {
    Q_OBJECT

public:
    // The inner area, logical pixels.
    static constexpr QSize Size{400, 261};

    explicit AboutBox(QWidget *owner = nullptr);

    // Shows a new box modally over owner and returns once it has closed.
    static void showModal(QWidget *owner);

    // "V" major "." minor "." revision, plain decimal numbers.
    static QString versionText(int major, int minor, int revision);
    // Three paragraphs joined by CR LF, each indented by two ideographic spaces.
    static QString description();

private:
    void addLabels();
    void addSeparator();
    void addLink();
    void addCloseButton();
};
