// The container plugin of far2archive in its other form: it recognises the
// container in its own AnalyseW and opens it through OpenPluginW with
// OPEN_ANALYSE, and has no OpenFilePluginW.
#define KXA_OWN_ANALYSE 1
#include "../far2archive/far2archive.cpp"
