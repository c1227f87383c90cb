// One entry's values as Html5 markup: telephone numbers as tel: links,
// mail addresses as mailto: links, web links and photos as the domain's
// UrlAttribute and ImgAttribute lines say, every value of a field shown.
#pragma once

#include <string>
#include <string_view>

#include "search/EntryValues.h"

class DomainSettings;
class Page;

namespace html5 {

// The target of a tel: link: the digits of the value, with a "+" in front
// when the value starts with one (after blanks); empty without any digit.
std::string telephoneTarget(std::string_view value);

// The target of a mailto: link, every byte but letters, digits and
// "@._+-" percent-encoded, so that a value cannot add headers or a body.
std::string mailTarget(std::string_view value);

// Where a photo shows: small beside the name, or at full size.
enum class PhotoSize { Thumbnail, Full };

// The displayable values of the field at the position, each as its link,
// image or text, several separated by line breaks; empty when none can be
// shown.
std::string fieldMarkup(const Page& request, const CollectedEntry& entry, int position, PhotoSize photo);

// The entry's name for headings and the first column: the name heading of
// the domain (positions 1 to N), else the key; escaped.
std::string entryName(const Page& request, const CollectedEntry& entry, RenderMode mode);

} // namespace html5
