#pragma once
// Where the print engine puts its files and how it hands a PDF to the mail
// program.
#include <QString>
#include <QStringList>

#include <functional>

namespace Print {

// The mail program of the workstation (setting "Main"/"MailProgram", default
// "thunderbird"): a path, or a name looked up in PATH. Empty when not found.
QString MailProgramPath();

// The mail program's arguments for a new message with the PDF attached:
// -compose subject='…',attachment='file:///…'. The subject loses its straight
// quotes and the URL is percent-encoded, so neither can end its field early.
QStringList MailArguments(const QString& subject, const QString& pdfPath);

// folder + name + extension, else folder + name + "_n" + extension for the
// first n = 1, 2, … that isFree accepts.
QString NumberedPath(const QString& folder, const QString& name, const QString& extension,
                     const std::function<bool(const QString&)>& isFree);

// folder + name + ".pdf", or the first free folder + name + "_n.pdf", n = 1, 2, …
QString FreePdfPath(const QString& folder, const QString& name);

}  // namespace Print
