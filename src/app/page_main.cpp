// The page process: web pages of the client's web views are parsed, laid out and drawn here,
// shut in (platform/ui/PageServer.h).
#include "platform/ui/PageServer.h"

int main(int argc, char** argv) { return plat::PageServer::main(argc, argv); }
