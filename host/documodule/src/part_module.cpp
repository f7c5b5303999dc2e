// Part-module transfers and the registered part-module utilities.
#include "documodule/part_module.h"

#include "bedrock/library_callbacks.h"

// Files the utilities under one module name and recognises a part-module transfer by the run-time
// type of its data.
IPartModuleUtils* IPartModuleUtils::Find() {
    return Orvo::LibraryCallbackRegistrant::GetInterface<IPartModuleUtils>(kModuleName);
}

void IPartModuleUtils::Register(IPartModuleUtils* utilities) {
    Orvo::LibraryCallbackRegistrant::RegisterInterface(kModuleName, kInterfaceName, utilities);
}

// A null application pointer gives null too, since dynamic_cast passes null through.
const PartModule_xfer_s* PartModule_ask_xfer_data(const OM_xfer_data_s* transfer) {
    return transfer ? dynamic_cast<const PartModule_xfer_s*>(transfer->application) : nullptr;
}
