# The web build's test suites run as WebAssembly under node. Its glue calls fetch() for the
# module, which node's own fetch answers with a failure: node's is switched off.
find_program(VARDEL_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VARDEL_NODE} --no-experimental-fetch)
