#pragma once

#include "core/filetypes/FileType.h"

#include <QList>

// The ten file types the application knows, registered in a fixed order:
// the project, backup and template documents, SQLite, CSV and XML, and four
// media types whose names are written like MIME types ("audio/mp3").
namespace FileTypes1 {

// Creates and registers the types; later calls do nothing. The getters call
// it themselves, so no caller has to.
void _Initialize();

const FileType& SQLITEFileType();
const FileType& Mpeg();
const FileType& Quicktime();
const FileType& Mp3();
const FileType& DroppedMedia();
const FileType& VardelosFileType();
const FileType& CSVFileType();
const FileType& VardelosBackupFileType();
const FileType& VardelosTemplateFileType();
const FileType& XMLFileType();

// All ten in registration order.
const QList<const FileType*>& pAllFileTypes();
// The registered type of that name, or nullptr.
const FileType* typeNamed(const QString& name);
// The name of the first registered type that lists the file's extension
// (so ".wav" reports "audio/mp3"); empty when none does.
QString typeNameOfFile(const QString& filePath);
// A drop target that accepts the type typeName takes the file when its
// extension is in that type's list.
bool acceptsDrop(const QString& typeName, const QString& filePath);

} // namespace FileTypes1
