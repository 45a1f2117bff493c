// BundledFonts.h - the fonts installed beside the program (the Windows
// installer puts DejaVu Sans and Droid Sans Fallback into its "fonts"
// folder), registered with Qt so that the panels and the PDF documents find
// them as they find the system's. On Linux they are the system's own
// (the package's dependencies, through fontconfig) and the folder is absent.
#pragma once

// Registers every *.ttf, *.ttc and *.otf of <program folder>/fonts, once;
// later calls do nothing. Needs the application object.
void RegisterBundledFonts();
