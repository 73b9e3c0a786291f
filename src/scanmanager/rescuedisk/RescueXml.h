// The few ways in which the rescue disk's XML files are read.
#pragma once

#include <vector>

#include "platform/WString.h"

class TiXmlElement;
class TiXmlNode;

namespace oxel {

/// The first element of that name at or below `node`, in document order. Null when there is none, or no node.
[[nodiscard]] const TiXmlElement* FindElement(const TiXmlNode* node, const char* name);

/// That element and all the elements that follow it in its parent, whatever their names.
[[nodiscard]] std::vector<const TiXmlElement*> FindElementAndSiblings(const TiXmlNode* node, const char* name);

/// That element's text; null when it is missing or empty.
[[nodiscard]] const char* FindText(const TiXmlNode* node, const char* name);

[[nodiscard]] WString FromUtf8(const char* text);

}  // namespace oxel
