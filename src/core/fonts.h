#pragma once

// Loads Roboto and the Material Icons font from the resources, so the look does not depend on
// what the system has installed, and makes Roboto the application font.
void registerBundledFonts();
