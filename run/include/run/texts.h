// The help text and the banner, and the version entry that shows the banner.
#pragma once

void PRINTHELP();
void PRINTBANNER();
extern "C" void T5309H02_FLATCMDS101_06SEP2001();
