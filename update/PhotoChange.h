// The photo of the Html5 modify form: a JPEG file that replaces the
// PhotoAttribute's values, or the box that removes them.
#pragma once

#include <string>

class DomainSettings;
class ModificationList;
class Page;

namespace entry_update {

// The form keys of the file input and the remove box.
extern const char* const kPhotoFileKey;
extern const char* const kRemovePhotoKey;

struct PhotoChange {
    enum class Kind { None, Replace, Remove };
    Kind kind = Kind::None;
    std::string bytes;   // the new photo, with Replace
    std::string refusal; // why the file is not taken (plain text); empty when it is

    bool changes() const { return kind != Kind::None; }
};

// What the request asks of the photo. A file chosen wins over the remove
// box; a file that is no JPEG by its first bytes, or larger than the
// domain's limit, is refused and changes nothing.
PhotoChange photoChange(const Page& request);

// LDAP_MOD_REPLACE of the attribute with the new photo, or without values
// (which removes it, and is no error when there is none); the list
// borrows the change's bytes.
void appendPhotoModification(const DomainSettings& settings, const PhotoChange& change, ModificationList& list);

} // namespace entry_update
