# The application icon, drawn from res/app-icon.txt by tools/make_app_icon.py into `output`.
function(sortiebook_draw_app_icon output)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(
    OUTPUT ${output}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/make_app_icon.py
            ${PROJECT_SOURCE_DIR}/res/app-icon.txt ${output}
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_app_icon.py ${PROJECT_SOURCE_DIR}/res/app-icon.txt
    COMMENT "Drawing the application icon"
    VERBATIM)
endfunction()
