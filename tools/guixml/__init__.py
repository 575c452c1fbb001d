"""The editor generator's modules; tools/gen_gui_xml.py is their entry point."""
