Golden: psv over 22 magnitudes, rows on two lines
wide.sum
!text 3
!text 4
!text 5
rock.params
!stem
w
!V1, V2
 0.0 0.0
!maglow, dmag, nmag
 3.0 0.25 22
!rlow, rhigh, ndist
 5.0 50.0 2
!g units
 0
!i_type_rs
 1
!damp, nper
 0.05 1
!periods
 0.5
