# The program's version record: read by the build for both systems. On
# Linux it becomes the application's name and version; on Windows it is also
# the executable's version resource.
set(BRIVANA_VERSION_NUMBERS 1 0 0 0)
set(BRIVANA_COMPANY_NAME "Brivana")
set(BRIVANA_PRODUCT_NAME "Brivana")
set(BRIVANA_FILE_VERSION_TEXT "1.00")
set(BRIVANA_PRODUCT_VERSION_TEXT "1.00")
set(BRIVANA_INTERNAL_NAME "Brivana")
set(BRIVANA_ORIGINAL_FILENAME "Brivana.exe")
# Italian (0x0410), Unicode (code page 1200 = 0x04B0)
set(BRIVANA_STRING_TABLE "041004B0")
list(JOIN BRIVANA_VERSION_NUMBERS ", " BRIVANA_VERSION_CPP)
list(JOIN BRIVANA_VERSION_NUMBERS "," BRIVANA_VERSION_RC)
