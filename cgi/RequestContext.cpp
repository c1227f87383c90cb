/*
 * Looks up form keys in the shared formData and page types in the shared settings, so both must be
 * set before the first call; a key that getElement() cannot find becomes null.
 */
#include "cgi/RequestContext.h"

#include "cgi/Globals.h"
#include "cgi/PageFrame.h"

const cgicc::FormEntry* occurringKey(const std::string& key)
{
    const cgicc::const_form_iterator entry = formData.getElement(key);
    return entry == formData.getElements().end() ? nullptr : &*entry;
}

const cgicc::FormEntry* givenKey(const std::string& key)
{
    const cgicc::FormEntry* entry = occurringKey(key);
    return entry != nullptr && !entry->isEmpty() ? entry : nullptr;
}

bool htmlPage() { return frame::isHtmlPageType(settings.getPageType()); }

bool extraPage() { return settings.getPageType() == "HtmlExtra"; }

bool minimalPage() { return settings.getPageType() == "HtmlMinimal"; }
