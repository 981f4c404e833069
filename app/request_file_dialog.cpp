#include "app/request_file_dialog.h"

#include "ui/window_placement.h"

#include <QAbstractFileIconProvider>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QLayout>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

namespace {

// The suffixes of the filter's patterns, "(*.bmp *.jpg)" giving bmp, jpg.
QStringList filterSuffixes(const QString &nameFilter)
{
    const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
    QStringList suffixes;
    for (const QString &pattern : nameFilter.mid(open + 1).chopped(1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        suffixes << pattern.mid(2);
    return suffixes;
}

// The widest texts the list's size, type and date columns show, as the
// file system model words them in this locale.
QList<QStringList> columnSamples(const QString &nameFilter)
{
    const QLocale locale = QLocale::system();
    const QStringList sizes = {locale.formattedDataSize(1023 * 1024 + 1000),
                               locale.formattedDataSize(1023LL * 1024 * 1024 + 1'000'000),
                               locale.formattedDataSize(1023LL * 1024 * 1024 * 1024 + 1'000'000'000)};
    QStringList types = {QAbstractFileIconProvider().type(QFileInfo(QDir::rootPath()))};
    const QMimeDatabase mimeTypes;
    for (const QString &suffix : filterSuffixes(nameFilter))
        types << mimeTypes.mimeTypeForFile(QLatin1String("sample.") + suffix, QMimeDatabase::MatchExtension).comment();
    const QStringList dates = {locale.toString(QDateTime({2026, 12, 28}, {23, 58, 58}), QLocale::ShortFormat),
                               locale.toString(QDateTime({2026, 5, 28}, {23, 58, 58}), QLocale::ShortFormat)};
    return {sizes, types, dates};
}

}  // namespace

RequestFileDialog::RequestFileDialog(QWidget *owner, const FileDialogRequest &request)
    : QFileDialog(owner, request.title, request.folder), m_request(request)
{
    setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    setNameFilter(request.nameFilter);
    setDefaultSuffix(request.defaultSuffix);
    if (request.kind == FileDialogRequest::Kind::Open) {
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::ExistingFile);
    } else {
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
    }
    if (!request.name.isEmpty())
        selectFile(request.name);
    // The filter names every pattern: as wide as its text, its box would
    // widen the dialog past a small screen. It shows what fits.
    if (auto *types = findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
        types->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    widenColumns();
}

// The dialog sizes its columns for short English texts; sizes such as
// "546.2 KiB" and types such as "JPEG 图像" come out cut. The columns get
// the widest text each can show.
void RequestFileDialog::widenColumns()
{
    auto *list = findChild<QTreeView *>();
    if (!list)
        return;
    QHeaderView *header = list->header();
    const QFontMetrics metrics = list->fontMetrics();
    const int margin = 2 * std::max(list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1,
                                    list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header)) +
                       metrics.averageCharWidth();
    int column = 1;
    for (QStringList texts : columnSamples(m_request.nameFilter)) {
        texts << list->model()->headerData(column, Qt::Horizontal).toString();
        int wanted = 0;
        for (const QString &text : texts)
            wanted = std::max(wanted, metrics.horizontalAdvance(text) + margin);
        header->resizeSection(column, std::max(wanted, header->sectionSize(column)));
        ++column;
    }
}

// Laid out at its size, the dialog grows by what its list lacks to show
// every column, as far as its screen leaves room, and is centred on its
// owner again; a screen too small for its first size shrinks it.
void RequestFileDialog::showEvent(QShowEvent *event)
{
    auto *list = findChild<QTreeView *>();
    for (int pass = 0; list && pass < 3; ++pass) {
        layout()->activate();
        const int lacking = list->header()->length() - list->viewport()->width();
        if (lacking <= 0)
            break;
        resize(width() + lacking, height());
    }
    WindowPlacement::fitDialog(this, parentWidget());
    QFileDialog::showEvent(event);
}

void RequestFileDialog::accept()
{
    const QStringList files = selectedFiles();
    if (m_request.kind == FileDialogRequest::Kind::Open || files.isEmpty() || QFileInfo(files.first()).isDir()) {
        QFileDialog::accept();  // an open, or into the folder typed
        return;
    }
    // The dialog itself asks about the name it returns; where the suffix
    // makes another name, the question is about that one.
    const QString path = m_request.withSuffix(files.first());
    if (path == files.first()) {
        QFileDialog::accept();
        return;
    }
    if (QFileInfo::exists(path) && !replaceConfirmed(path))
        return;
    m_chosen = path;
    QDialog::accept();
}

// The dialog's own question, in its own words.
bool RequestFileDialog::replaceConfirmed(const QString &path)
{
    const QString question = QFileDialog::tr("%1 already exists.\nDo you want to replace it?");
    return QMessageBox::warning(this, windowTitle(), question.arg(QFileInfo(path).fileName()),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

QString RequestFileDialog::chosen() const
{
    if (!m_chosen.isEmpty())
        return m_chosen;
    // Quoted names typed side by side come back as several: take the first.
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : m_request.withSuffix(files.first());
}
