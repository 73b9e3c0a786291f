/*
 * Finds elements and their text by name in a TinyXML tree. The searches go through FindElement,
 * which steps through the tree without recursion, so deep nesting costs no stack. The elements and
 * texts returned belong to the document and are valid only as long as it is.
 */
#include "scanmanager/rescuedisk/RescueXml.h"

#include <tinyxml.h>

#include <string_view>
#include <tuple>

#include "utility/kitCommon/Text.h"

namespace oxel {
namespace {

/// The next element in document order that still lies below `top`.
const TiXmlNode* NextBelow(const TiXmlNode* top, const TiXmlNode* node) {
    if (const TiXmlNode* child = node->FirstChildElement()) {
        return child;
    }
    // Climbs until a node has a further sibling, and stops at `top` before its siblings are looked
    // at. In <a><b><c/></b><d/></a> with `top` at a, c leads up to b and on to d; d leads up to a
    // and ends the walk.
    for (; node != top; node = node->Parent()) {
        if (const TiXmlNode* sibling = node->NextSiblingElement()) {
            return sibling;
        }
    }
    return nullptr;
}

}  // namespace

const TiXmlElement* FindElement(const TiXmlNode* node, const char* name) {
    for (const TiXmlNode* at = node; at != nullptr; at = NextBelow(node, at)) {
        // The start may be the document itself, which is no element: it is passed over, and its
        // children are searched.
        if (at->ToElement() != nullptr && std::string_view(at->Value()) == name) {
            return at->ToElement();
        }
    }
    return nullptr;
}

std::vector<const TiXmlElement*> FindElementAndSiblings(const TiXmlNode* node, const char* name) {
    std::vector<const TiXmlElement*> elements;
    for (const TiXmlElement* at = FindElement(node, name); at != nullptr; at = at->NextSiblingElement()) {
        elements.push_back(at);
    }
    return elements;
}

const char* FindText(const TiXmlNode* node, const char* name) {
    const TiXmlElement* const element = FindElement(node, name);
    // GetText() looks at the first child only, so an element that begins with another element
    // gives null too.
    return element != nullptr ? element->GetText() : nullptr;
}

WString FromUtf8(const char* text) {
    WString wide;
    std::ignore = MultiByteToWide(text, wide, CP_UTF8);
    return wide;
}

}  // namespace oxel
