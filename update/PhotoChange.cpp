/*
 * Turns the photo inputs of a posted form into at most one LDAP modification. photoChange settles
 * what is wanted, and appendPhotoModification puts that on the update's list. A refusal leaves the
 * kind at None, so nothing is appended for it: the caller has to look at the refusal text to tell
 * a rejected file from a form without a photo request.
 */
#include "update/PhotoChange.h"

#include "render/Page.h"
#include "text/Translation.h"
#include "update/ModificationList.h"

namespace entry_update {

const char* const kPhotoFileKey = "photofile";
const char* const kRemovePhotoKey = "removephoto";

namespace {

// The start of every JPEG file: the start-of-image marker and the first
// marker after it.
bool isJpeg(const std::string& bytes) { return bytes.compare(0, 3, "\xff\xd8\xff") == 0; }

std::string sizeText(std::size_t bytes)
{
    // Only exact multiples are shown in KiB, so the limit is never rounded: 2048 gives "2 KiB",
    // 1500 gives "1500 bytes".
    if (bytes % 1024 == 0) {
        return i18n::fill(i18n::tr("{1} KiB"), {std::to_string(bytes / 1024)});
    }
    return i18n::fill(i18n::trn("{1} byte", "{1} bytes", bytes), {std::to_string(bytes)});
}

} // namespace

PhotoChange photoChange(const Page& request)
{
    PhotoChange change;
    // A file input left empty sends an empty part without a file name.
    const cgicc::FormFile* file = request.uploadedFile(kPhotoFileKey);
    if (file != nullptr && file->getDataLength() > 0) {
        const std::size_t limit = request.settings.getPhotoSizeLimit();
        if (file->getDataLength() > limit) {
            change.refusal =
                i18n::fill(i18n::tr("Photo: the file is larger than {1}; please choose a smaller one."), {sizeText(limit)});
        } else if (!isJpeg(file->getData())) {
            change.refusal = i18n::tr("Photo: the file is not a JPEG picture; please choose a JPEG file.");
        } else {
            change.kind = PhotoChange::Kind::Replace;
            change.bytes = file->getData();
        }
        // Reached after a refusal too, so a ticked remove box next to a rejected file does not
        // delete the present photo.
        return change;
    }
    if (request.givenKey(kRemovePhotoKey) != nullptr) {
        change.kind = PhotoChange::Kind::Remove;
    }
    return change;
}

void appendPhotoModification(const DomainSettings& settings, const PhotoChange& change, ModificationList& list)
{
    if (!change.changes()) {
        return;
    }
    std::vector<std::string_view> values;
    if (change.kind == PhotoChange::Kind::Replace) {
        values.push_back(change.bytes);
    }
    list.append(LDAP_MOD_REPLACE, settings.getPhotoAttribute().c_str(), values);
}

} // namespace entry_update
