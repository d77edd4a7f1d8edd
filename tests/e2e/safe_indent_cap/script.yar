;   102 loops, one inside the other
L1:
Say, 1
L2:
Say, 2
L3:
Say, 3
L4:
Say, 4
L5:
Say, 5
L6:
Say, 6
L7:
Say, 7
L8:
Say, 8
L9:
Say, 9
L10:
Say, 10
L11:
Say, 11
L12:
Say, 12
L13:
Say, 13
L14:
Say, 14
L15:
Say, 15
L16:
Say, 16
L17:
Say, 17
L18:
Say, 18
L19:
Say, 19
L20:
Say, 20
L21:
Say, 21
L22:
Say, 22
L23:
Say, 23
L24:
Say, 24
L25:
Say, 25
L26:
Say, 26
L27:
Say, 27
L28:
Say, 28
L29:
Say, 29
L30:
Say, 30
L31:
Say, 31
L32:
Say, 32
L33:
Say, 33
L34:
Say, 34
L35:
Say, 35
L36:
Say, 36
L37:
Say, 37
L38:
Say, 38
L39:
Say, 39
L40:
Say, 40
L41:
Say, 41
L42:
Say, 42
L43:
Say, 43
L44:
Say, 44
L45:
Say, 45
L46:
Say, 46
L47:
Say, 47
L48:
Say, 48
L49:
Say, 49
L50:
Say, 50
L51:
Say, 51
L52:
Say, 52
L53:
Say, 53
L54:
Say, 54
L55:
Say, 55
L56:
Say, 56
L57:
Say, 57
L58:
Say, 58
L59:
Say, 59
L60:
Say, 60
L61:
Say, 61
L62:
Say, 62
L63:
Say, 63
L64:
Say, 64
L65:
Say, 65
L66:
Say, 66
L67:
Say, 67
L68:
Say, 68
L69:
Say, 69
L70:
Say, 70
L71:
Say, 71
L72:
Say, 72
L73:
Say, 73
L74:
Say, 74
L75:
Say, 75
L76:
Say, 76
L77:
Say, 77
L78:
Say, 78
L79:
Say, 79
L80:
Say, 80
L81:
Say, 81
L82:
Say, 82
L83:
Say, 83
L84:
Say, 84
L85:
Say, 85
L86:
Say, 86
L87:
Say, 87
L88:
Say, 88
L89:
Say, 89
L90:
Say, 90
L91:
Say, 91
L92:
Say, 92
L93:
Say, 93
L94:
Say, 94
L95:
Say, 95
L96:
Say, 96
L97:
Say, 97
L98:
Say, 98
L99:
Say, 99
L100:
Say, 100
L101:
Say, 101
L102:
Say, 102
Goto, L102
Goto, L101
Goto, L100
Goto, L99
Goto, L98
Goto, L97
Goto, L96
Goto, L95
Goto, L94
Goto, L93
Goto, L92
Goto, L91
Goto, L90
Goto, L89
Goto, L88
Goto, L87
Goto, L86
Goto, L85
Goto, L84
Goto, L83
Goto, L82
Goto, L81
Goto, L80
Goto, L79
Goto, L78
Goto, L77
Goto, L76
Goto, L75
Goto, L74
Goto, L73
Goto, L72
Goto, L71
Goto, L70
Goto, L69
Goto, L68
Goto, L67
Goto, L66
Goto, L65
Goto, L64
Goto, L63
Goto, L62
Goto, L61
Goto, L60
Goto, L59
Goto, L58
Goto, L57
Goto, L56
Goto, L55
Goto, L54
Goto, L53
Goto, L52
Goto, L51
Goto, L50
Goto, L49
Goto, L48
Goto, L47
Goto, L46
Goto, L45
Goto, L44
Goto, L43
Goto, L42
Goto, L41
Goto, L40
Goto, L39
Goto, L38
Goto, L37
Goto, L36
Goto, L35
Goto, L34
Goto, L33
Goto, L32
Goto, L31
Goto, L30
Goto, L29
Goto, L28
Goto, L27
Goto, L26
Goto, L25
Goto, L24
Goto, L23
Goto, L22
Goto, L21
Goto, L20
Goto, L19
Goto, L18
Goto, L17
Goto, L16
Goto, L15
Goto, L14
Goto, L13
Goto, L12
Goto, L11
Goto, L10
Goto, L9
Goto, L8
Goto, L7
Goto, L6
Goto, L5
Goto, L4
Goto, L3
Goto, L2
Goto, L1
