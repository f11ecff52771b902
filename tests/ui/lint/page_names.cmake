# Lints two uses of the window's pages: one by the names the core declares, which must pass clean, and one with
# a misspelt page, which must fail on that name.
function(lint name body expect_clean)
  set(file ${WORK_DIR}/${name}.qml)
  file(WRITE ${file} "pragma ComponentBehavior: Bound
import QtQuick
import Brisquelle.Core

Item {
    id: root
    required property MainWindow mainWindow
${body}
}
")
  execute_process(COMMAND ${QMLLINT} -I ${IMPORT_DIR} ${file}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(report "${out}${err}")
  if(expect_clean)
    if(NOT status EQUAL 0 OR NOT report STREQUAL "")
      message(FATAL_ERROR "${name}.qml should lint clean (status ${status}):\n${report}")
    endif()
  else()
    if(status EQUAL 0 OR NOT report MATCHES "Histroy")
      message(FATAL_ERROR "${name}.qml should fail on the misspelt page (status ${status}):\n${report}")
    endif()
  endif()
endfunction()

lint(KnownPages "    readonly property bool on_history: mainWindow.current_page === Page.History
    readonly property string caption: PageCaptions.text(mainWindow.current_page)
    function open_favorites() { root.mainWindow.navigate(Page.Favorites) }" TRUE)
lint(MisspeltPage "    readonly property bool on_history: mainWindow.current_page === Page.Histroy" FALSE)
