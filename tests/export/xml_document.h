// The program's XML read back with libxml2's parser (libxml2-dev), not the program's own
// code: an element tree of names, attributes and texts.
#pragma once
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;  // the element's own character data
    std::vector<XmlElement> children;

    // The text of the first child of that name; nullopt when there is none.
    std::optional<std::string> Child(std::string_view childName) const {
        for (const XmlElement& child : children)
            if (child.name == childName) return child.text;
        return std::nullopt;
    }
};

inline XmlElement ElementOf(xmlNode* node) {
    XmlElement element;
    element.name = reinterpret_cast<const char*>(node->name);
    for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attribute));
        element.attributes[reinterpret_cast<const char*>(attribute->name)] =
            value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
    }
    for (xmlNode* child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) element.children.push_back(ElementOf(child));
        else if (child->type == XML_TEXT_NODE && child->content) element.text += reinterpret_cast<const char*>(child->content);
    }
    return element;
}

// The root element of a document; nullopt (with `error`) when the parser refuses it. The
// declared encoding must be UTF-8 and the bytes must be valid in it.
inline std::optional<XmlElement> ParseXml(std::string_view bytes, std::string* error = nullptr) {
    xmlDoc* document = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "datagram.xml", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document) {
        const xmlError* last = xmlGetLastError();
        if (error) *error = last && last->message ? last->message : "not XML";
        return std::nullopt;
    }
    std::optional<XmlElement> root;
    std::string encoding = document->encoding ? reinterpret_cast<const char*>(document->encoding) : "";
    if (encoding != "utf-8" && encoding != "UTF-8") {
        if (error) *error = "declared encoding '" + encoding + "'";
    } else if (xmlNode* node = xmlDocGetRootElement(document)) {
        root = ElementOf(node);
    }
    xmlFreeDoc(document);
    return root;
}
