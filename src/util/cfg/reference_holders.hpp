// Keepers of platform-object references (ICfgSerializeNestedReferences): each holds a list of references, and a
// reference in Cfg text is its position in that list. The list itself is stored by the platform with the holder
// (an asset, a component), never in Cfg text.
//
//   StdSimpleReferenceHolder  the list only
//   CfgReferencesHolder       an asset: the list, kept entries and list metadata; text: kept entries, "listDta"
//   ComponentCfg              a component: the list, kept entries (emptied before each read) and metadata of the
//                             reference list; text: kept entries, "db" (when >= 0)
//
// StdExtensions::TmpHolder() is the shared holder that class changes copy references through.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/handle.hpp"
#include "util/cfg/cfg_encoder.hpp"
#include "util/cfg/cfg_interfaces.hpp"
#include "util/cfg/list_meta.hpp"
#include "util/cfg/unrecognized_tags.hpp"

namespace util {

// A list of references; an object's index is its position, appended when it is not in the list yet.
class StdSimpleReferenceHolder : public ICfgSerializeNestedReferences {
public:
    // -1 for null.
    int GetReferenceIndex(dw::Handled* obj) override;
    // Null when the index is out of range or the object is gone.
    dw::Handled* GetReferencedObject(int index) override;

    std::vector<dw::Ref<dw::Handled>> nestedReferences;
};

class CfgReferencesHolder : public dw::Handled,
                            public AbstractKeepUnrecognizedCfg,
                            public ICfgSerializeNestedReferences {
public:
    int GetReferenceIndex(dw::Handled* obj) override;
    dw::Handled* GetReferencedObject(int index) override;

    // Kept entries, then "listDta" (the list metadata). A derived class appends its own entries.
    CfgEncoder Encode() const override;
    bool Decode(std::string_view tg, std::string_view data) override;
    using AbstractKeepUnrecognizedCfg::Decode;

    std::vector<dw::Ref<dw::Handled>> nestedReferences;
    ListMetaData _listMetaData;
};

class ComponentCfg : public dw::Component, public AbstractKeepUnrecognizedCfg, public ICfgSerializeNestedReferences {
    DW_COMPONENT(ComponentCfg)
public:
    int GetReferenceIndex(dw::Handled* obj) override;
    dw::Handled* GetReferencedObject(int index) override;

    // Kept entries, then "db" when inspectedItems >= 0. A derived class appends its own entries.
    CfgEncoder Encode() const override;
    // Empties the kept entries first: a component's text replaces what it kept.
    void Decode(std::string_view data) override;
    bool Decode(std::string_view tg, std::string_view data) override;

    std::vector<dw::Ref<dw::Handled>> nestedReferences;
    ListMetaData referencesMeta;
    int inspectedItems = -1;
};

namespace StdExtensions {
// The shared holder for copies between objects; made on first use and never destroyed.
StdSimpleReferenceHolder& TmpHolder();
}  // namespace StdExtensions

}  // namespace util
