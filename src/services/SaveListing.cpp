#include "services/SaveListing.h"

#include "files/SafeFile.h"
#include "base/RuntimeError.h"
#include "services/Desktop.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <cerrno>
#include <string_view>

namespace orvanta {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

void checkName(const QString& name)
{
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        throw RuntimeError(err::BadFileName, "A file name cannot contain \"/\" or a NUL character");
}

}  // namespace

QString ProposedFileName(const QString& diameterText, const QString& depthText)
{
    return QStringLiteral("Parabola Diameter ") + diameterText + QStringLiteral(" Depth ") + depthText
           + QStringLiteral(".txt");
}

QString FolderWithSeparator(const QString& folder)
{
    const QChar separator = QDir::separator();
    if (folder.endsWith(separator)) return folder;
    return folder + separator;
}

QString NameWithTxtExtension(const QString& name)
{
    if (name.right(4).toUpper() == QLatin1String(".TXT")) return name;
    return name + QStringLiteral(".txt");
}

int FileErrorNumber(int systemError)
{
    switch (systemError) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENODEV:
    case ENXIO:
        return err::PathNotFound;
    case EACCES:
    case EPERM:
        return err::PermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return err::DiskFull;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
        return err::BadFileName;
    default:
        return err::PathFileAccess;
    }
}

std::string WriteListingFile(const QString& folderWithSeparator, const QString& name, const QString& text)
{
    checkName(name);

    QStringEncoder encoder(QStringConverter::System);
    const QByteArray bytes = encoder.encode(text + kLineEnd);

    const QByteArray path = QFile::encodeName(folderWithSeparator + name);
    const files::WriteResult result = files::WriteFileSafely(
        path.toStdString(), std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (!result) throw RuntimeError(FileErrorNumber(result.error), result.reason);
    return result.notice;
}

QString SaveListing(Desktop& desktop, QWidget* owner, const QString& diameterText, const QString& depthText,
                    const QString& listingText, QString& lastFolder)
{
    const QString proposed = ProposedFileName(diameterText, depthText);

    const QString chosen = desktop.chooseFolder(owner, QString::fromUtf8(kSaveFolderTitle), lastFolder);
    if (chosen.isEmpty()) return QString();
    lastFolder = chosen;

    const QString typed = desktop.inputBox(owner, QString::fromUtf8(kFileNamePrompt),
                                           QString::fromUtf8(kFileNameTitle), proposed);
    if (typed.isEmpty()) return QString();

    const QString folder = FolderWithSeparator(chosen);
    const QString name = NameWithTxtExtension(typed);
    const std::string notice = WriteListingFile(folder, name, listingText);

    const QString fullPath = folder + name;
    desktop.messageBox(owner, QString::fromUtf8(kSavedMessage) + kLineEnd + fullPath
                                  + (notice.empty() ? QString() : kLineEnd + QString::fromStdString(notice)));
    return fullPath;
}

}  // namespace orvanta
