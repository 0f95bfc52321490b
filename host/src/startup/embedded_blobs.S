/* The packed UI and the window icon, embedded as read-only data. */
    .section .rodata
    .balign 16
    .global orvela_assets_blob
orvela_assets_blob:
    .incbin "assets.bin"
    .global orvela_assets_blob_end
orvela_assets_blob_end:
    .byte 0
    .balign 16
    .global orvela_window_icon
orvela_window_icon:
    .incbin "window_icon.rgba"
    .global orvela_window_icon_end
orvela_window_icon_end:
    .byte 0
    .section .note.GNU-stack,"",@progbits
