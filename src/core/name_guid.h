// Name-based GUIDs (RFC 4122 version 5, SHA-1): the same name under the
// same namespace always gives the same GUID.
#pragma once

#include <windows.h>

#include <cstddef>

namespace kestrix {

// Kestrix's own namespace for the identities it derives when the INI file
// cannot keep random ones: {4B1E5D0A-7C3F-4E29-9A61-2F8D0C7B5E14}.
extern const GUID kKestrixNamespace;

GUID NameBasedGuid(const GUID& nameSpace, const void* name, size_t bytes);

// The GUID of one INI key of one loader: the loader's full path,
// lower-cased, a "|" and the key name, as UTF-8 under kKestrixNamespace.
GUID LoaderKeyGuid(const wchar_t* loaderPath, const wchar_t* key);

}  // namespace kestrix
