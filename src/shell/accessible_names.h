#pragma once

// Names for controls that Qt builds inside its own widgets, which the program cannot name
// itself: a screen reader then says what they do, in the chosen language.
namespace AccessibleNames {
// Once, before the first window is shown.
void install();
} // namespace AccessibleNames
