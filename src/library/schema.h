#pragma once
// The library's tables and their numbered migrations. The file's user_version counts the migrations it has
// been through; each migration runs in its own transaction, so a file is always at one whole version.

#include "library/database.h"

namespace brisquelle {

// The user_version of a file that has been through every migration of this build.
inline constexpr int kLibrarySchemaVersion = 2;

// Runs on a freshly opened connection, before anyone else uses it: configures the connection, then brings the
// file to kLibrarySchemaVersion. A failed migration leaves the file at the version before it.
Status create_library_schema(const LibraryConnection& db);

}  // namespace brisquelle
