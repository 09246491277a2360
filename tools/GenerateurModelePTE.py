#!/usr/bin/python3
# Écrit resources/ModelePTE.pte, le modèle de diaporama que la création recopie ligne à ligne.
# Lancé une fois à la main ; le fichier produit est versionné. Les numéros de ligne, ancres et
# décalages sont vérifiés ici puis par tests/tst_modelepte.cpp : toute retouche doit les garder.
# Usage : /usr/bin/python3 tools/GenerateurModelePTE.py [sortie]
import os
import sys

# GUID tirés une fois pour toutes : ils ne doivent pas changer d'une génération à l'autre.
GUID = {
    "projet": "62711B3B-7F16-40B1-B644-F8F9A6DD5631",
    "Cadre1": "2F2414AC-982B-45DC-8B3A-07D7A9A7B6FC",
    "image 1": "EB2A59F9-2E35-470D-B26B-7596AC04EAC1",
    "image 2": "5697F3A3-B4FD-4EFB-BD6E-B49F4632C683",
    "image 3": "3AFF2A82-EAE8-41AD-9C3E-4CE70C45EE43",
    "image 4": "09E485AC-EFF3-4EA8-9442-0565C0FC2D57",
    "Texte1": "1317A7D5-AA0D-4500-B1E9-A8955F690166",
    "FondAide": "67FEAEED-D477-4434-BB7E-C04ACC775E74",
    "TitreAide": "0CDB8B07-CD4D-42DD-AAD9-61ACBD6971F7",
    "AideEchap": "762BCC6B-E893-4171-9990-8B8B9BB1A925",
    "AideEspace": "3D596C9E-1B89-434E-99CB-D3E91B14EC3C",
    "AideClicGauche": "FC00A4CB-8A52-4DCD-894C-CBC4C776C3D4",
    "AideClicDroit": "4DBD35E7-D148-4F18-A070-70C980B37A00",
    "AideFermer": "8F05C809-E540-4BED-A797-687FE5BD171F",
    "FondAccueil": "F6740499-EA18-4F4D-98D1-D9DF3664E92E",
    "TitreAccueil": "07F7C071-8107-464B-B3A0-054B79EB20B7",
    "SousTitreAccueil": "4988A7BC-2172-44B6-BD9D-412DA290E86C",
    "ConsigneAccueil": "4C76675D-463A-4971-827A-A117FC14BD75",
    "BoutonDemarrer": "08D4DF50-0AEB-4E6E-B72D-C3EED12F62E3",
    "BoutonQuitter": "8B3F6F27-A3CB-4544-8C0B-616B32768ABF",
    "CaseAccueil": "3D898886-DA6C-49D7-91B6-082D83E403A0",
    "NoteAccueil": "724F4EE3-7F1C-423E-9343-64A5AFF7402B",
    "CadreAide": "7CD09C36-D801-4DA8-9C80-AF1A0316298C",
    "CadreAccueil": "4D5A22AE-831A-4457-85C9-A25D22B13AD2",
}

ESPACE = "  "


def indenter(niveau, texte):
    return ESPACE * niveau + texte


def point_cle(niveau, numero, temps, opacite, echelle, position, origine="SlideBegin"):
    """Un état d'animation : 13 lignes, propriétés dans l'ordre attendu par le lecteur."""
    p = niveau + 1
    return [
        indenter(niveau, f"object KeyPoint{numero}:KeyPoint"),
        indenter(p, f"Time={temps}"),
        indenter(p, f"Origin={origine}"),
        indenter(p, f"Opacity={opacite}"),
        indenter(p, "Angle=0"),
        indenter(p, f"ScaleX={echelle}"),
        indenter(p, f"ScaleY={echelle}"),
        indenter(p, f"Position={position}"),
        indenter(p, "CenterPos=0,0"),
        indenter(p, "AngleX=0"),
        indenter(p, "AngleY=0"),
        indenter(p, "ZPos=0"),
        indenter(niveau, "end"),
    ]


def vitesses(temps):
    """PanSpeed, RotateSpeed, ZoomSpeed : nombre de points clés, leurs temps, puis les segments."""
    n = len(temps)
    return f"{n};" + "".join(f"{t};" for t in temps) + f"1;0;{max(n - 1, 0)};0;1;0;1;"


def proprietes_communes(niveau, fit_mode, ombre):
    return [
        indenter(niveau, f"FitMode={fit_mode}"),
        indenter(niveau, "PosMode=Percent"),
        indenter(niveau, "CenterMode=Percent"),
        indenter(niveau, "DeltaTime1=0"),
        indenter(niveau, "DeltaTime2=0"),
        indenter(niveau, "TranspForClick=0"),
        indenter(niveau, "PerspectiveCorrection=0"),
        indenter(niveau, f"ShadowEnable={ombre}"),
        indenter(niveau, "ShadowSize=16"),
        indenter(niveau, "ShadowColor=0,0,0"),
        indenter(niveau, "ShadowOpacity=59"),
        indenter(niveau, "ShadowDistance=1.5"),
        indenter(niveau, "ShadowAngle=45"),
        indenter(niveau, "ShadowSpreadIndex=0"),
        indenter(niveau, "3DShadow=0"),
        indenter(niveau, "HideMode=0"),
        indenter(niveau, "ChildInvis=0"),
        indenter(niveau, "Action="),
    ]


def objet_image(numero, photo, points):
    """points : liste (temps, opacité, échelle, position)."""
    p = 2
    lignes = [indenter(1, f"object image {numero}:Image"), indenter(p, f"GUID={{{GUID[f'image {numero}']}}}")]
    lignes += proprietes_communes(p, "PlaceInto", 0)
    v = vitesses([t for t, _, _, _ in points])
    lignes += [indenter(p, f"PanSpeed={v}"), indenter(p, f"RotateSpeed={v}"), indenter(p, f"ZoomSpeed={v}")]
    lignes += [
        indenter(p, "TreeNode=1"),
        indenter(p, "Antialiased=1"),
        indenter(p, "MipLodBias=-0.5"),
        indenter(p, "Filtering=Default"),
        indenter(p, f"ImageName=C:\\Users\\Utilisateur\\Documents\\Tetravue\\Modele\\{photo}"),
        indenter(p, "EnableBorder=0"),
        indenter(p, "EnableCrop=0"),
        indenter(p, "EnableAspect=0"),
        indenter(p, "BorderWidth=3.4"),
    ]
    for i, (t, o, e, pos) in enumerate(points, 1):
        lignes += point_cle(p, i, t, o, e, pos)
    lignes += [
        indenter(p, "BorderColor=255,255,255,255"),
        indenter(p, "CropRect=0,0,0,0,-1,-1"),
        indenter(p, "AnimColumns=1"),
        indenter(p, "AnimRows=1"),
        indenter(p, "AnimInterval=100"),
        indenter(p, "AnimRepCount=0"),
        indenter(p, "AnimOffset=0"),
        indenter(p, "AnimCount=1"),
        indenter(p, "AspectParams=0,0,0,0"),
        indenter(p, "ReplaceWithEffectBuffer=0"),
        indenter(1, "end"),
    ]
    return lignes


def objet_texte(niveau, nom, texte, points, taille_boite, couleur="255,255,255", ombre=1, chronologie=None):
    """points : liste (temps, origine, opacité, échelle, position) ; chronologie : leurs instants
    comptés depuis le début de la diapositive, quand un point se place par rapport à la fin."""
    p = niveau + 1
    lignes = [indenter(niveau, f"object {nom}:Text"), indenter(p, f"GUID={{{GUID[nom]}}}")]
    lignes += proprietes_communes(p, "Cover", ombre)
    v = vitesses(chronologie or [t for t, _, _, _, _ in points])
    lignes += [indenter(p, f"PanSpeed={v}"), indenter(p, f"RotateSpeed={v}"), indenter(p, f"ZoomSpeed={v}")]
    lignes += [
        indenter(p, "TreeNode=1"),
        indenter(p, f'Text="{texte}"'),
        indenter(p, f"TextColor={couleur}"),
        indenter(p, f"TextColorHover={couleur}"),
        indenter(p, f"TextColorClick={couleur}"),
        indenter(p, "FontName=Arial"),
    ]
    for i, (t, origine, o, e, pos) in enumerate(points, 1):
        lignes += point_cle(p, i, t, o, e, pos, origine)
    lignes += [
        indenter(p, "FontStyle="),
        indenter(p, "TextAlign=Center"),
        indenter(p, "LineSpacing=0"),
        indenter(p, "Rasterize=0"),
        indenter(p, "RasterizedGUID="),
        indenter(p, f"BlackBoxSize={taille_boite}"),
        indenter(p, "ShiftX=1"),
        indenter(p, "ShiftY=2"),
        indenter(p, "Filtering=Default"),
        indenter(p, "ImageName="),
        indenter(niveau, "end"),
    ]
    return lignes


def objet_boite(nom, taille, remplissage, couleur1, couleur2, opacite, enfants):
    """Boîte de niveau 0 : propriétés, un point clé, ses enfants, puis ses dernières propriétés."""
    p = 1
    v = vitesses([0])
    lignes = [f"object {nom}:Box", indenter(p, f"GUID={{{GUID[nom]}}}")]
    lignes += [
        indenter(p, "FitMode=PlaceInto"),
        indenter(p, "PosMode=Percent"),
        indenter(p, "CenterMode=Percent"),
        indenter(p, "DeltaTime1=0"),
        indenter(p, "DeltaTime2=0"),
        indenter(p, "TranspForClick=0"),
        indenter(p, "PerspectiveCorrection=0"),
        indenter(p, "ShadowEnable=0"),
        indenter(p, "HideMode=0"),
        indenter(p, "ChildInvis=0"),
        indenter(p, "Action="),
        indenter(p, f"PanSpeed={v}"),
        indenter(p, f"RotateSpeed={v}"),
        indenter(p, f"ZoomSpeed={v}"),
        indenter(p, "TreeNode=1"),
        indenter(p, f"Size={taille}"),
        indenter(p, f"FillMode={remplissage}"),
        indenter(p, f"Color1={couleur1}"),
        indenter(p, f"Color2={couleur2}"),
    ]
    lignes += point_cle(p, 1, 0, opacite, 100, "0,0")
    lignes += enfants
    lignes += [
        indenter(p, "BorderEnable=0"),
        indenter(p, "BorderWidth=0"),
        indenter(p, "BorderColor=255,255,255,255"),
        indenter(p, "CornerRadius=0"),
        indenter(p, "FillOpacity=100"),
        indenter(p, "GradientAngle=0"),
        indenter(p, "Rasterize=0"),
        indenter(p, "Filtering=Default"),
        indenter(p, "AspectParams=0,0,0,0"),
        indenter(p, "ReplaceWithEffectBuffer=0"),
        "end",
    ]
    return lignes


def section_main():
    lignes = [
        "[main]",
        "filetype=Project file of PicturesToExe",
        "CreationTool=PicturesToExe Deluxe 8.01",
        "PteVersion=8.01 ",
        "globalversion=1",
        "minorversion=21",
        "projectname=Montage_de_base",
        "type=Save",
        "IsTemplate=1",
        "ProjectFilePath=C:\\Users\\Utilisateur\\Documents\\Tetravue\\Modele\\Montage_de_base.pte",
        "CanRestore=0",
        "PathToButtons=C:\\Program Files (x86)\\PicturesToExe 8.0\\Buttons\\",
    ]
    options = """
opt_manualshow=0
opt_synchpermitcontrol=0
opt_exitonmove=0
opt_fcp=0
opt_useicon=0
opt_iconfn=
opt_syncmode=0
opt_pausewheninactive=0
opt_logo=0
opt_logo_fn=
opt_logo_pos=3
opt_logo_opacity=100
opt_logo_size=10
opt_EnableExpire=0
opt_expireYear=2018
opt_expireMonth=1
opt_expireDay=6
opt_expireDays=30
opt_ExpireText=This presentation has expired
opt_usepass=0
opt_Pass=
opt_runapponexit=0
opt_runappfn=
opt_runappparams=
opt_lockf1=0
opt_exefn=
Comment_DefText=
Comment_FontName=Arial
Comment_FontColor=16777215
Comment_LineHeight=4
Comment_Align=Center
Comment_Position=Top
Comment_Shadow=1
Comment_ShadowColor=0
opt_musicstartpos=0
opt_usemusic=1
opt_musicloop=0
opt_musicfadeout=1
opt_musicfadeouttime=1000
opt_musicvolume=100
opt_musicduck=0
opt_musicducklevel=50
opt_soundcard=Default
opt_soundfx=0
opt_voicevolume=100
opt_cp=Default
opt_nav_schema=Standard
opt_nav_hideinterval=3000
opt_nav_fadein=300
opt_nav_hidefadeout=300
opt_nav_viewscale=100
opt_nav_position=Bottom
opt_nav_opacity=80
opt_hidenavbar=1
opt_scr_hidercolor=0
opt_withoutborder=0
opt_scr_caption=
opt_bstyle=0
opt_bfn=
opt_bcolor=0
opt_bcolor1=0
opt_bcolor2=0
opt_bsize=0
opt_slidemode=0
opt_scr_monitor=0
opt_scr_changeres=0
opt_scr_vsync=1
opt_scr_stayontop=0
opt_scr_full=1
opt_scr_left=0
opt_scr_top=0
opt_scr_aspectx=16
opt_scr_aspecty=9
opt_scr_usecustomaspect=1
opt_scr_framefit=1
opt_scr_width=1920
opt_scr_height=1080
opt_scrpercent=100
opt_keys=1
opt_keypause=1
opt_leftmouse=Next slide
opt_rightmouse=Prev. slide
opt_wheel=Next/Prev slide
opt_lockwheel=1
opt_dblclick=Nothing
opt_exitonesc=1
opt_synch_enable=1
opt_synch_count=1
opt_synchpos1=15000
opt_synch_pointscount=1
opt_timer=1
opt_timerint=4
opt_loop=0
opt_repeat=close
opt_pauseonend=0
opt_hc2_hideinterval=3000
opt_hidecursor=2
opt_def_slidetime=5000
opt_def_transition=1
opt_def_effect_class=2
opt_def_effect_type=1
opt_def_pan=0
opt_def_zoom=0
opt_def_rotate=0
opt_def_fitmode=PlaceInto
opt_def_bgmode=0
opt_def_bgcolor=0,0,0
opt_def_bggradient=0
opt_def_bgcolor1=0,0,0
opt_def_bgcolor2=0,0,0
opt_def_bgfn=
opt_def_bgfitmode=Cover
opt_def_textfont=Arial
opt_def_textsize=4
opt_def_textcolor=255,255,255
opt_def_textshadow=1
opt_bordercolor=255,255,255
opt_borderwidth=0
opt_border=0
opt_shadow=0
opt_shadowcolor=0,0,0
opt_shadowsize=16
opt_shadowopacity=59
opt_shadowdistance=1.5
opt_shadowangle=45
opt_quality=1
opt_antialiasing=1
opt_mipmap=1
opt_smoothing=1
opt_hwaccel=1
opt_rendermode=Auto
opt_colorprofile=0
opt_waitload=1
opt_preload=2
opt_cachesize=256
opt_memlimit=0
opt_threadcount=0
opt_fps=60
opt_limitfps=0
opt_motionblur=0
opt_fx_random=0
opt_fx_set=
opt_fx_softedges=1
opt_fx_enable=1
opt_fx_time=1500
opt_fx_class=2
opt_fx_type=1
opt_fx_smooth=1
opt_exe_icon=
opt_exe_compress=1
opt_exe_splash=0
opt_exe_splashfn=
opt_exe_splashtime=2000
opt_exe_checkdx=1
opt_exe_minwin=0
opt_exe_runonce=0
opt_exe_saveres=0
opt_exe_license=0
opt_exe_licensetext=
opt_mac_enable=0
opt_mac_icon=
opt_video_format=MP4
opt_video_width=1920
opt_video_height=1080
opt_video_fps=30
opt_video_bitrate=8000
opt_video_audiobitrate=192
opt_video_quality=2
opt_video_encoder=Default
opt_video_keyframes=1
opt_video_fn=
opt_ss_enable=0
opt_ss_name=
opt_ss_mousemove=1
opt_ss_keypress=1
opt_ss_password=0
opt_web_enable=0
opt_web_title=
opt_web_width=1280
opt_web_height=720
opt_web_autoplay=1
opt_web_loop=0
opt_cd_autorun=0
opt_cd_label=
opt_preview_quality=1
opt_preview_scale=50
opt_preview_loop=0
opt_lastslide=0
opt_lastview=Slides
opt_timelinezoom=100
opt_timelinemode=1
opt_projectguid={%s}
opt_slidescount=1
opt_dialogscount=2
opt_mainslide=0
opt_thumbsize=2
""" % GUID["projet"]
    lignes += options.strip("\n").split("\n")
    lignes += [
        "object Music:Music",
        "  Volume=100",
        "  object Playlist:TrackList",
        "    Count=0",
        "  end",
        "end",
        "opt_musicsync=0",
        "opt_musicsavepos=0",
        "",
    ]
    return lignes


def section_slide1():
    lignes = """[slide1]
TemplateGuid=
ShowPic=1
DialogPause=0
SlideName=Tetravue
SlideID=Adh\u00e9rent
Pers_Fon=0
Pers_FonColor=0,0,0
Pers_FonFN=
Pers_RunApp=0
RunAppFN=
RunAppParams=
ScaleMode=1
KFSD=1
Pers_Time=1
SlideTime=15000
FullTime=16500
Pers_EndAction=pause
Pers_GotoSlide=0
Pers_Comment=0
Comment=
Pers_Music=0
LinkedAudio=
LinkedAudioStart=0
LinkedAudioVolume=100
Pers_Effect=1
Effect_Class=2
Effect_Type=1
EffectTime=1500
EffectSmooth=1
Pers_Keys=0
Pers_Mouse=0
DisableMouse=0
SlideStyle=
SlideStyleGuid=
Thumbnail=1
Locked=0
ObjectsCount=6""".split("\n")
    vignette_a, vignette_c = "24.479166", "24.53125"
    enfants = objet_image(1, "Photo_A.jpg", [(2000, 100, 100, "0,0"), (3000, 100, vignette_a, "-75,0")])
    for numero, photo, debut, echelle, position in (
        (2, "Photo_B.jpg", 4000, vignette_a, "-25,0"),
        (3, "Photo_C.jpg", 8000, vignette_c, "25,0"),
        (4, "Photo_D.jpg", 12000, vignette_a, "75,0"),
    ):
        enfants += objet_image(
            numero,
            photo,
            [
                (debut, 0, 100, "0,0"),
                (debut + 1000, 100, 100, "0,0"),
                (debut + 2000, 100, 100, "0,0"),
                (debut + 3000, 100, echelle, position),
            ],
        )
    enfants += objet_texte(
        1,
        "Texte1",
        "Pour continuer, appuyer sur le bouton gauche de la souris",
        [(14681, "SlideBegin", 0, 2, "66,91"), (0, "SlideEnd", 100, 2, "66,91")],
        "495,22",
        chronologie=[14681, 15000],
    )
    lignes += objet_boite("Cadre1", "1920,1080", "VGradient", "0,128,192", "255,255,255", 0, enfants)
    lignes.append("")
    return lignes


def texte_dialogue(nom, texte, position, boite, couleur="255,255,255"):
    return objet_texte(2, nom, texte, [(0, "SlideBegin", 100, 100, position)], boite, couleur, 0)


def objet_cadre(nom, taille, enfants):
    """Cadre sans animation qui regroupe les textes d'un dialogue."""
    return [
        indenter(1, f"object {nom}:Frame"),
        indenter(2, f"GUID={{{GUID[nom]}}}"),
        indenter(2, "FitMode=PlaceInto"),
        indenter(2, "PosMode=Percent"),
        indenter(2, f"Size={taille}"),
    ] + enfants + [indenter(1, "end")]


def options_dialogue(options):
    return [f"{cle}={valeur}" for cle, valeur in options]


def section_aide():
    lignes = ["[dialog_help]"]
    lignes += options_dialogue(
        [
            ("DialogName", "Help"),
            ("Caption", "Help"),
            ("Enabled", 1),
            ("ShowKey", "F1"),
            ("Modal", 1),
            ("Width", 1200),
            ("Height", 700),
            ("PosMode", "Center"),
            ("BackColor", "0,0,0"),
            ("BackOpacity", 80),
            ("BorderEnable", 1),
            ("BorderColor", "255,255,255"),
            ("BorderWidth", 2),
            ("ShadowEnable", 1),
            ("FadeIn", 300),
            ("FadeOut", 300),
            ("CloseOnClick", 1),
            ("CloseOnKey", 1),
            ("PauseShow", 1),
            ("ObjectsCount", 8),
        ]
    )
    enfants = []
    enfants += texte_dialogue("TitreAide", "Keyboard and mouse controls of this show", "0,-38", "640,48")
    enfants += texte_dialogue("AideEchap", "Esc - close the show at any time and go back to the desktop", "0,-18", "720,30")
    enfants += texte_dialogue("AideEspace", "Space - pause the show, press it again to resume", "0,-6", "720,30")
    enfants += texte_dialogue("AideClicGauche", "Left mouse button - go on to the next slide or to the title", "0,6", "720,30")
    enfants += texte_dialogue("AideClicDroit", "Right mouse button - go back to the previous slide, or to the first picture when the show has ended", "0,18", "720,30")
    enfants += texte_dialogue("AideFermer", "Click anywhere or press any key to close this help window and return to the show", "0,38", "720,30", "255,255,128")
    cadre = objet_cadre("CadreAide", "1120,620", enfants)
    lignes += objet_boite("FondAide", "1200,700", "Solid", "32,32,32", "32,32,32", 100, cadre)
    lignes.append("")
    return lignes


def section_accueil():
    lignes = ["[dialog_startup]"]
    lignes += options_dialogue(
        [
            ("DialogName", "Startup"),
            ("Caption", "Welcome"),
            ("Enabled", 0),
            ("ShowOnStart", 1),
            ("Modal", 1),
            ("Width", 1200),
            ("Height", 700),
            ("PosMode", "Center"),
            ("BackColor", "0,0,0"),
            ("BackOpacity", 90),
            ("BorderEnable", 1),
            ("BorderColor", "255,255,255"),
            ("BorderWidth", 2),
            ("ShadowEnable", 1),
            ("FadeIn", 500),
            ("FadeOut", 500),
            ("CloseOnClick", 0),
            ("CloseOnKey", 0),
            ("PauseShow", 1),
            ("AutoClose", 1),
            ("AutoCloseTime", 10000),
            ("ShowCheckbox", 1),
            ("CheckboxText", "Do not show this window again"),
            ("StartButton", 1),
            ("ExitButton", 1),
            ("ObjectsCount", 9),
        ]
    )
    enfants = []
    enfants += texte_dialogue("TitreAccueil", "Welcome", "0,-38", "420,60")
    enfants += texte_dialogue("SousTitreAccueil", "A Tetravue: four pictures shown one after the other at full screen, then side by side with their title", "0,-22", "760,36")
    enfants += texte_dialogue("ConsigneAccueil", "Click Start to play the show, or Exit to leave without playing. The show lasts sixteen and a half seconds, then stays on its last view with the four thumbnails and the title.", "0,-6", "760,30")
    enfants += texte_dialogue("BoutonDemarrer", "Start", "-20,22", "240,40", "255,255,128")
    enfants += texte_dialogue("BoutonQuitter", "Exit", "20,22", "240,40", "255,255,128")
    enfants += texte_dialogue("CaseAccueil", "Do not show this window again", "0,34", "520,26")
    enfants += texte_dialogue("NoteAccueil", "This window closes by itself after ten seconds and the show starts. The four pictures and the title of this Tetravue belong to their author; they are shown here for the judging of a competition of the LNA and may not be copied.", "0,42", "640,24")
    cadre = objet_cadre("CadreAccueil", "1120,620", enfants)
    lignes += objet_boite("FondAccueil", "1200,700", "Solid", "32,32,32", "32,32,32", 100, cadre)
    return lignes


def verifier(lignes):
    attendu = {
        0: "[main]",
        3: "PteVersion=8.01 ",
        47: "opt_usemusic=1",
        65: "opt_hidenavbar=1",
        80: "opt_scr_full=1",
        87: "opt_scr_width=1920",
        88: "opt_scr_height=1080",
        89: "opt_scrpercent=100",
        92: "opt_leftmouse=Next slide",
        93: "opt_rightmouse=Prev. slide",
        95: "opt_lockwheel=1",
        100: "opt_synchpos1=15000",
        103: "opt_timerint=4",
        105: "opt_repeat=close",
        108: "opt_hidecursor=2",
        155: "opt_fx_enable=1",
        156: "opt_fx_time=1500",
        204: "opt_slidescount=1",
        208: "object Music:Music",
        216: "",
        217: "[slide1]",
        222: "SlideID=Adh\u00e9rent",
        255: "object Cadre1:Box",
        289: "  object image 1:Image",
        316: "    ImageName=C:\\Users\\Utilisateur\\Documents\\Tetravue\\Modele\\Photo_A.jpg",
        339: "      ScaleX=24.479166",
        340: "      ScaleY=24.479166",
        358: "  object image 2:Image",
        434: "      ScaleX=24.479166",
        453: "  object image 3:Image",
        529: "      ScaleX=24.53125",
        530: "      ScaleY=24.53125",
        548: "  object image 4:Image",
        625: "      ScaleY=24.479166",
        643: "  object Texte1:Text",
        663: "    PanSpeed=2;14681;15000;1;0;1;0;1;0;1;",
        667: '    Text="Pour continuer, appuyer sur le bouton gauche de la souris"',
        708: "  end",
        719: "end",
        720: "",
        721: "[dialog_help]",
        1111: "",
        1112: "[dialog_startup]",
        1560: "end",
    }
    assert len(lignes) == 1561, len(lignes)
    for numero, texte in attendu.items():
        assert lignes[numero] == texte, (numero, lignes[numero], texte)
    for numero, ligne in enumerate(lignes):
        assert numero == 222 or ligne.isascii(), numero


def main():
    sortie = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources", "ModelePTE.pte")
    lignes = section_main() + section_slide1() + section_aide() + section_accueil()
    verifier(lignes)
    octets = b"\xef\xbb\xbf" + "".join(l + "\r\n" for l in lignes).encode("utf-8")
    # Taille du modèle de référence : un écart signale une ligne retouchée par mégarde.
    assert len(octets) == 34529, len(octets)
    with open(sortie, "wb") as f:
        f.write(octets)
    print(f"{sortie} : {len(lignes)} lignes, {len(octets)} octets")


if __name__ == "__main__":
    main()
