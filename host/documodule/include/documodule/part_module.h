// Part modules: a part may take objects from a part module, copying them into
// itself (expatriation) and back (repatriation). The copy is a transfer of
// entities (docu/xfer.h) whose application data is a PartModule_xfer_s.
// The part-module library offers its utilities through the interface
// IPartModuleUtils, registered under the module name "libdocumodule"
// (bedrock/library_callbacks.h); without that library none is registered and
// callers go without it.
#pragma once

#include "bedrock/om.h"
#include "docu/xfer.h"

// The application data of a transfer made for a part module.
struct PartModule_xfer_s : OM_xfer_app_data_s {
    PartModule_xfer_s(tag_t module, tag_t feature) : module(module), feature(feature) {}
    // The part module the objects come back from (0 when they go out to a part).
    tag_t module;
    // The feature record of the part module that the transfer is made for.
    tag_t feature;
};

// The part-module utilities, as the part-module library implements them.
class IPartModuleUtils {
public:
    static constexpr const char* kInterfaceName = "IPartModuleUtils";
    static constexpr const char* kModuleName = "libdocumodule";

    virtual ~IPartModuleUtils() = default;
    // Whether the feature `feature` of the part belongs to the part-module
    // feature `moduleFeature` that a transfer is made for.
    virtual bool IsFeatureOfPartModule(tag_t feature, tag_t moduleFeature) = 0;

    // The registered utilities; null when the part-module library registered none.
    static IPartModuleUtils* Find();
    // Registers the utilities (null removes them).
    static void Register(IPartModuleUtils* utilities);
};

// The part-module data of a transfer; null for a transfer made for anything else.
const PartModule_xfer_s* PartModule_ask_xfer_data(const OM_xfer_data_s* transfer);
