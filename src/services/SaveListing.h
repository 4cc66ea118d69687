#pragma once

#include <string>

#include <QString>

class QWidget;

namespace orvanta {

class Desktop;

// Texts of the save dialogs.
inline constexpr char kSaveFolderTitle[] = "Select the Folder for the File";
inline constexpr char kFileNamePrompt[] = "Please Enter the Filename (ending with \".txt\")";
inline constexpr char kFileNameTitle[] = "Filename";
inline constexpr char kSavedMessage[] = "The Parabola Data was saved to ";

// "Parabola Diameter <diameter> Depth <depth>.txt", the box texts taken as they stand.
QString ProposedFileName(const QString& diameterText, const QString& depthText);

// The folder with the path separator appended unless it already ends in one (a root).
QString FolderWithSeparator(const QString& folder);

// The name with ".txt" appended unless its last four characters already read ".txt" in
// any letter case. Nothing else about the name is changed.
QString NameWithTxtExtension(const QString& name);

// Writes text followed by CR LF, in the user's locale encoding, to folderWithSeparator +
// name, creating or replacing the file through files::WriteFileSafely: an existing file
// keeps its links, owner and mode, and a refused save leaves it as it was.
// Throws RuntimeError with the number of the failure and the system's reason. Returns
// what a successful save still has to tell (an earlier backup it could not remove), or "".
std::string WriteListingFile(const QString& folderWithSeparator, const QString& name, const QString& text);

// Maps a system error number to the program's file error number.
int FileErrorNumber(int systemError);

// The whole save: chooses the folder (opened on lastFolder), asks for the name (proposing
// one from the two box texts), writes listingText and confirms. lastFolder takes the chosen
// folder as soon as one is confirmed. Returns the file's full path, or an empty text when
// either prompt was cancelled. Failures throw RuntimeError and show no confirmation.
QString SaveListing(Desktop& desktop, QWidget* owner, const QString& diameterText, const QString& depthText,
                    const QString& listingText, QString& lastFolder);

}  // namespace orvanta
