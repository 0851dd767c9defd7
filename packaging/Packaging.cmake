# What `cmake --install` puts beside the program, and the Debian package
# that CPack makes of it (packaging/release.sh runs both).
#
# Installed, by component:
#   program  bin/TestQueue
#   judge    bin/testqueue-judge (Linux only)
#   manual   share/man/man1/TestQueue.1.gz and testqueue-judge.1.gz (where gzip
#            is found)
#   docs     share/doc/testqueue/README.md.gz, THIRD-PARTY-NOTICES.gz and the
#            guides in docs/*.md.gz (where gzip is found), and
#            testqueue-judge-report.schema.json, the schema of the judge's
#            JSON report
#   license  share/doc/testqueue/LICENSE (the .deb has copyright instead)
#   debian   share/doc/testqueue/copyright and changelog.gz, and the lintian
#            override: for the .deb only, never by a plain install
# Dates come from SOURCE_DATE_EPOCH when it is set (CMake's TIMESTAMP reads
# it), so that a release is the same bytes whenever it is made.

set(packaging ${CMAKE_CURRENT_LIST_DIR})
set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/testqueue)
# A placeholder, which packaging/release.sh warns of: whoever publishes
# the package names themselves.
set(TESTQUEUE_DEFAULT_MAINTAINER "The TestQueue authors <testqueue@example.org>")
set(TESTQUEUE_MAINTAINER "${TESTQUEUE_DEFAULT_MAINTAINER}"
    CACHE STRING "Who the Debian package names as its maintainer")

string(TIMESTAMP TESTQUEUE_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP TESTQUEUE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${packaging}/TestQueue.1.in ${CMAKE_BINARY_DIR}/TestQueue.1 @ONLY)
set(manual_pages TestQueue.1)
if(TARGET testqueue-judge)
  configure_file(${packaging}/testqueue-judge.1.in ${CMAKE_BINARY_DIR}/testqueue-judge.1 @ONLY)
  list(APPEND manual_pages testqueue-judge.1)
endif()
configure_file(${packaging}/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${docdir} COMPONENT license)
install(FILES ${PROJECT_SOURCE_DIR}/docs/testqueue-judge-report.schema.json DESTINATION ${docdir}
  COMPONENT docs)

# What the static programs carry of the libraries they link, with those
# libraries' licences as the build machine's Debian packages give them:
# glibc and the GCC runtime on Linux, the GCC runtime and MinGW-w64's
# (winpthreads among it) on Windows.
configure_file(${packaging}/THIRD-PARTY-NOTICES.in ${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES @ONLY)
string(REGEX MATCH "^[0-9]+" gcc_major "${CMAKE_CXX_COMPILER_VERSION}")
# The copyright files name the licences; the texts that they point at in
# /usr/share/common-licenses travel too, for machines that lack that folder
# (other distributions, Windows): the LGPL asks for its text to go with a
# static glibc, and the GPL's with libstdc++ (its runtime exception is in
# GCC's copyright file).
if(MINGW)
  set(licence_files /usr/share/doc/gcc-mingw-w64-base/copyright
                    /usr/share/doc/mingw-w64-x86-64-dev/copyright
                    /usr/share/common-licenses/GPL-3)
else()
  # The judge compiles in nlohmann/json, a header-only library (MIT).
  set(licence_files /usr/share/doc/libc6/copyright /usr/share/doc/gcc-${gcc_major}-base/copyright
                    /usr/share/doc/nlohmann-json3-dev/copyright
                    /usr/share/common-licenses/LGPL-2.1 /usr/share/common-licenses/GPL-3)
endif()
foreach(licence IN LISTS licence_files)
  if(EXISTS ${licence})
    file(READ ${licence} text)
    file(APPEND ${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES
         "\n\n==== ${licence}\n\n${text}")
  else()
    file(APPEND ${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES
         "\n\n==== ${licence}: not on the machine that built this; see its source.\n")
  endif()
endforeach()
configure_file(${packaging}/README-download.txt ${CMAKE_BINARY_DIR}/README-download.txt @ONLY)

# gzip -n records no name and no time: the same page gives the same bytes.
find_program(TESTQUEUE_GZIP gzip)
if(TESTQUEUE_GZIP)
  set(compressed "")
  # Debian's policy compresses documents over 4 KB.
  configure_file(${PROJECT_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/debian/README.md COPYONLY)
  configure_file(${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES ${CMAKE_BINARY_DIR}/debian/THIRD-PARTY-NOTICES
                 COPYONLY)
  # The guides the README points at, in docs/ beside it.
  file(GLOB guides RELATIVE ${PROJECT_SOURCE_DIR}/docs ${PROJECT_SOURCE_DIR}/docs/*.md)
  set(guide_pages "")
  foreach(guide IN LISTS guides)
    configure_file(${PROJECT_SOURCE_DIR}/docs/${guide} ${CMAKE_BINARY_DIR}/debian/docs/${guide} COPYONLY)
    list(APPEND guide_pages debian/docs/${guide})
  endforeach()
  foreach(page ${manual_pages} debian/changelog debian/README.md debian/THIRD-PARTY-NOTICES
      ${guide_pages})
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${page}.gz
      COMMAND ${TESTQUEUE_GZIP} -9nf -k ${CMAKE_BINARY_DIR}/${page}
      DEPENDS ${CMAKE_BINARY_DIR}/${page})
    list(APPEND compressed ${CMAKE_BINARY_DIR}/${page}.gz)
  endforeach()
  add_custom_target(compressed_pages ALL DEPENDS ${compressed})
  foreach(page ${manual_pages})
    install(FILES ${CMAKE_BINARY_DIR}/${page}.gz
      DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual)
  endforeach()
  install(FILES ${CMAKE_BINARY_DIR}/debian/README.md.gz ${CMAKE_BINARY_DIR}/debian/THIRD-PARTY-NOTICES.gz
    DESTINATION ${docdir} COMPONENT docs)
  foreach(page IN LISTS guide_pages)
    install(FILES ${CMAKE_BINARY_DIR}/${page}.gz DESTINATION ${docdir}/docs COMPONENT docs)
  endforeach()
  install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.gz ${packaging}/debian/copyright
    DESTINATION ${docdir} COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES ${packaging}/debian/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME testqueue
    COMPONENT debian EXCLUDE_FROM_ALL)
endif()

# The .deb: one package of the program, the judge, their pages and the
# Debian files. Both programs are static, so they need no other package;
# the judge runs programs in bubblewrap where it is installed.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME testqueue)
set(CPACK_PACKAGE_VERSION ${TESTQUEUE_VERSION})
set(CPACK_PACKAGE_CONTACT "${TESTQUEUE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive test driver for a circular array queue")
set(CPACK_PACKAGE_DESCRIPTION
  "TestQueue exercises one first-in, first-out queue of integers kept in a
circular array of 5 slots. It reads menu choices on standard input, applies
them to the queue and answers on standard output in short messages in
transliterated Greek; it prints every slot, so that learners can watch the
indices wrap around. Its output is exact to the byte, for scripts and
graders that compare transcripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program judge manual docs debian)
set(CPACK_DEBIAN_PACKAGE_NAME testqueue)
# The architecture of the machine that builds it, as Debian names it.
find_program(TESTQUEUE_DPKG dpkg)
set(deb_architecture amd64)
if(TESTQUEUE_DPKG)
  execute_process(COMMAND ${TESTQUEUE_DPKG} --print-architecture
    OUTPUT_VARIABLE deb_architecture OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
set(CPACK_DEBIAN_FILE_NAME testqueue_${TESTQUEUE_VERSION}_${deb_architecture}.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_architecture})
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TESTQUEUE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
# The judge builds students' sources: a C and a C++ compiler, and make.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bubblewrap, gcc | c-compiler, g++ | c++-compiler, make")
set(CPACK_PACKAGE_FILE_NAME testqueue_${TESTQUEUE_VERSION}_${deb_architecture})
include(CPack)
