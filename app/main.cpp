#include "app/entry.h"

int main(int argc, char** argv) { return zev::app_main(argc, argv); }
