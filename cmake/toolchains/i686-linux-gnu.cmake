# Cross build for 32-bit x86 Linux with Debian's g++-i686-linux-gnu, for
# plain i686: double is evaluated on the x87. The tests run under qemu-user
# with the target's libraries from its sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The search path keeps the sysroot's loader from taking the C library of
# this machine's own 32-bit multilib (/lib32, listed in ld.so.cache), which
# is another build of it: with the two mixed, the first new thread hangs.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386;-L;/usr/i686-linux-gnu;-E;LD_LIBRARY_PATH=/usr/i686-linux-gnu/lib)
