# The machine-wide settings layer (Resources/Settings/Config.xml): installed into
# <prefix>/share/quillstone, and copied into the build tree's share/quillstone, which the
# program and the test programs consult when they run from the build tree (QS_BUILD_SHARE_FOLDER).
set(QS_BUILD_SHARE_FOLDER ${CMAKE_BINARY_DIR}/share/quillstone)
configure_file(${CMAKE_SOURCE_DIR}/Resources/Settings/Config.xml ${QS_BUILD_SHARE_FOLDER}/Config.xml COPYONLY)
install(FILES ${CMAKE_SOURCE_DIR}/Resources/Settings/Config.xml DESTINATION share/quillstone)
