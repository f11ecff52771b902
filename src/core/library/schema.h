#pragma once
// The library's tables, created when missing (an existing table is never altered), and the one-time migration
// that gives each followed channel its baseline publication time.

#include "core/library/database.h"

namespace brisquelle {

// Runs on a freshly opened connection, before anyone else uses it.
Status create_library_schema(const LibraryConnection& db);

}  // namespace brisquelle
