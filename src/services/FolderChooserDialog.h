#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>

class QCheckBox;
class QDialogButtonBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QModelIndex;
class QTreeView;

namespace orvanta {

// Modal chooser of one existing file-system folder: the usual places beside a tree of
// folders, a status line with the full path of the current selection (or why a typed
// path cannot be taken), and a line into which a path can be typed or pasted. Only
// folders that exist can be confirmed. The kernel's virtual folders are left out of the
// tree, and dot-folders are shown only on request.
class FolderChooserDialog : public QDialog {
    Q_OBJECT

public:
    FolderChooserDialog(QWidget* parent, const QString& title, const QString& startFolder);
    ~FolderChooserDialog() override;

    // One entry of the places list.
    struct Place {
        QString label;
        QString path;
    };

    // Home, then desktop and documents where they exist apart from home, then mounted
    // media, then the whole computer ("/").
    static QVector<Place> standardPlaces();
    // The folders where desktops mount removable media for this user.
    static QStringList mediaFolders();
    // The subfolders of the given folders that have a file system mounted on them.
    static QStringList mountedMedia(const QStringList& mediaFolders);
    // True for /proc, /sys, /dev and /run and what lies below them.
    static bool isKernelFolder(const QString& path);

    // The folder the chooser opens on: startFolder when it is an existing folder,
    // otherwise the user's home folder.
    static QString resolveStartFolder(const QString& startFolder);

    // A folder path as the user reads it: native separators, no trailing separator
    // except for the root.
    static QString displayPath(const QString& path);

    // The current selection in display form.
    QString selectedFolder() const;
    // The status line's text.
    QString statusText() const;

    // Selects path when it is an existing folder, showing it in the tree even inside a
    // folder the tree leaves out; returns false and changes nothing otherwise.
    bool selectFolder(const QString& path);

    QTreeView* folderTree() const { return m_tree; }
    QListWidget* placesList() const { return m_places; }
    QCheckBox* showHiddenBox() const { return m_showHidden; }
    QLineEdit* pathEdit() const { return m_pathEdit; }
    QDialogButtonBox* buttons() const { return m_buttons; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showSelection();
    void applyRowRules(const QModelIndex& parent, int first, int last);
    void applyRowRulesBelow(const QModelIndex& parent);
    void pin(const QString& path);
    static bool isInHiddenFolder(const QString& path);
    void createPlaces();
    void onCurrentChanged(const QModelIndex& current);
    void onPathEdited(const QString& text);
    void onPlaceChosen();
    void onShowHiddenToggled();
    void setSelection(const QString& path, bool updateEdit);
    void markPlace();
    void showStatus(const QString& text, bool problem);
    static QString expandTyped(const QString& text);
    static QString whyNotAFolder(const QString& typed);

    QFileSystemModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
    QListWidget* m_places = nullptr;
    QCheckBox* m_showHidden = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_status = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QString m_selected;
    QStringList m_pinned;  // folders shown even where the tree leaves folders out
    bool m_typing = false;
    bool m_followSelection = true;
};

}  // namespace orvanta
