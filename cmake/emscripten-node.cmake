# Build for WebAssembly with Debian's emscripten: the programs run under node
# with the real files of the machine (the transcript tests run them so), and
# the page in web/ runs the same engine in a browser.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
# The programs are single .js files with the WebAssembly inside, which node
# starts directly (node 20 cannot fetch a separate .wasm from a file path).
set(CMAKE_CROSSCOMPILING_EMULATOR node CACHE FILEPATH "Runs a program built for WebAssembly" FORCE)
