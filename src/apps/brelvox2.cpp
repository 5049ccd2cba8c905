// brelvox2: the connection server.
#include "host/server_program.h"

int main(int argc, char** argv) { return vantrel::BrelvoxMain(argc, argv); }
