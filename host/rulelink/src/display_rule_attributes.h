// The display attributes of drawn entities in the rule language ("Color",
// "Layer"), handed to the record manager's displayable entity.
#pragma once

// Installs them (RM_set_display_rule_attributes); done once when the library loads.
void KLINK_install_display_attributes();
