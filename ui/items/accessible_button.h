#pragma once
// The window's buttons and switches as assistive technology sees them, with their enabled state. Qt Quick 6.4
// reports every item as enabled: its accessible state never sets `disabled`, and the Accessible attached object
// has no property for it. Items whose Accessible role is a button or a check box get this interface in place of
// Qt Quick's: the same name, description, role, states, geometry, place in the tree and actions, and `disabled`
// while the item is not enabled, announced when it changes. UI thread.

namespace brisquelle {

// Installs the interface's factory, which must come before the window's items are made: Qt Quick makes their
// interfaces as it makes them. Qt asks the factories installed last first. Done once at the application's start
// (by the accessibility hub).
void install_accessible_buttons();

}  // namespace brisquelle
